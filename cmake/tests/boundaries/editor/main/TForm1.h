#pragma once
// The main window's header: its own code may include it, no module may.
class TForm1;
