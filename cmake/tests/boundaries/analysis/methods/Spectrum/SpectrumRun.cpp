// Outside the main window's folder: its accessor refused.
int Rows(Context& app) {
    return MainWindowOf(app).Rows();
}
