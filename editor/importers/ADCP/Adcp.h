#pragma once
// Current profiles of an acoustic Doppler profiler from a sheet laid out as a
// string grid (one row per profile time): the conversion into the one burst
// of the shared time-series object, one channel per layer component.
#include "core/Errors.h"
#include "core/Prompt.h"
#include "core/SDFdata.h"
#include "core/workbook/CellText.h"

#include <string>

namespace adcp {

// Table layouts.
enum Layout {
    kDirSpeedVertical = 0, // date-time, temperature, per layer (direction, speed, vertical)
    kDateColumns = 1,      // year, month, day, hour, minute, depth, temperature, per layer (E, N, W)
    kSpeedsThenDirs = 2,   // date-time, all speeds, all directions
    kEastsThenNorths = 3,  // date-time, all east, all north
};

// What the form edits; defaults as the form starts.
struct Settings {
    int layout = kDateColumns;
    int commentRows = 1;   // rows 1.. of comments
    int firstDataRow = 3;  // grid row of the first profile
    int NL = 40;           // layers
    double z0 = 2, dz = 2; // height of the first layer and layer thickness (m)
    bool correctAngle = false;
    double declination = -8; // degrees; west negative, turns every current clockwise
    bool useErrorCode = true;
    std::string errorCode = "999.9";
    bool metresPerSecond = false; // else cm/s
    std::string uId = "U_", vId = "V_", wId = "W_";
};

// Most layers a sheet may describe: the channels must fit the file's table.
int MaxLayers(int layout);

// The number of a cell, or core::MissingValue when it holds the error code
// (anywhere in its text, when errCode is not empty) or is not a number.
double CellValue(const std::string& s, const std::string& errCode);

// "0" below 1 mm, else 5 significant digits.
std::string HeightText(double z);

// A row that could not be converted (grid row, from 1).
class RowError : public core::Error {
  public:
    explicit RowError(int row)
        : core::Error(std::to_string(row) + "行でエラー発生。変換に失敗しました。"), row_(row) {}
    int Row() const { return row_; }

  private:
    int row_;
};

// Fills the header fields, channel table and burst 0 of sdf from grid
// (fixed column 0 and row 0 are labels). False when the user chose to
// correct the settings; a refusal raises core::Error with the message to
// show, a bad row RowError.
bool ConvertToSDF(const workbook::GridTable& grid, const Settings& s, core::Prompter& prompter,
                  core::SDFdata& sdf);

// Writes what ConvertToSDF filled as the SDF file `output` (the header
// dialog confirms it) and tells what was written and what it replaced,
// naming the file. Errors are told too; false when nothing was written.
bool SaveConverted(core::SDFdata& sdf, const std::string& source, const std::string& output,
                   core::Prompter& prompter);

} // namespace adcp
