// A module reaching into the main window's objects: refused; the header
// dialog's form named TFrmSDFdata and the window class TForm1 are not them.
int Rows(Context& app, TFrmSDFdata& header, TForm1& window) {
    return app.Form1->Rows() + app.FrmSDFdata.NS + header.Rows() + window.Rows();
}
