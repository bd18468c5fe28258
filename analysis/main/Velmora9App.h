#pragma once
// Owns the single instances of Velmora9's windows and services; modules
// reach each other through it.
#include "QtPrompter.h"
#include "SDFdata.h"

#include <memory>

class TForm1;
class TFrmProgress;

class Velmora9App {
public:
    Velmora9App();
    ~Velmora9App();

    core::SDFdata FrmSDFdata;
    QtPrompter Prompter;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TFrmProgress> FrmProgress;
};
