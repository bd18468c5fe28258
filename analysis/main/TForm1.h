#pragma once
// Main window of Velmora9.
#include <QMainWindow>

class QCustomPlot;
class Velmora9App;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(Velmora9App& app);

    // Reads the header and burst 0 of FL and draws its channels.
    bool OpenFile(const std::string& FL);

    QCustomPlot* Chart1;

private:
    void DrawBurst();
    Velmora9App& app_;
};
