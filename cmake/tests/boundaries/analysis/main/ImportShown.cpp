// The main window's own command: its objects are its own.
int Rows(Context& app) {
    return MainWindowOf(app).Rows() + app.FrmSDFdata.NS;
}
