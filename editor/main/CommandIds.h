#pragma once
// The ids of Quillon5's commands, one per row of CommandTable.cpp, in menu
// order. Modules plug their handlers by these names, so a misspelt id does
// not compile.
#include "core/CommandRegistry.h"

namespace quillon::cmd {

inline constexpr core::CommandId SDFH1{"SDFH1"};
inline constexpr core::CommandId SDFE2{"SDFE2"};
inline constexpr core::CommandId CombineSDF{"CombineSDF"};
inline constexpr core::CommandId Link{"Link"};
inline constexpr core::CommandId Exit1{"Exit1"};
inline constexpr core::CommandId ADDCDRF1{"ADDCDRF1"};
inline constexpr core::CommandId SDFTSDT1{"SDFTSDT1"};
inline constexpr core::CommandId sdfExcelX1{"sdfExcelX1"};
inline constexpr core::CommandId MeteoroData{"MeteoroData"};
inline constexpr core::CommandId MATide{"MATide"};
inline constexpr core::CommandId C2{"C2"};
inline constexpr core::CommandId C4{"C4"};
inline constexpr core::CommandId PortData{"PortData"};
inline constexpr core::CommandId FishingPort1{"FishingPort1"};
inline constexpr core::CommandId T2{"T2"};
inline constexpr core::CommandId C3{"C3"};
inline constexpr core::CommandId S1{"S1"};
inline constexpr core::CommandId tsvtxtdatT1{"tsvtxtdatT1"};
inline constexpr core::CommandId Y1{"Y1"};
inline constexpr core::CommandId T1{"T1"};
inline constexpr core::CommandId TableinDateYear{"TableinDateYear"};
inline constexpr core::CommandId CADMASSURFC1{"CADMASSURFC1"};
inline constexpr core::CommandId WavehunterW1{"WavehunterW1"};
inline constexpr core::CommandId MDSMkV1{"MDSMkV1"};
inline constexpr core::CommandId CompactWH{"CompactWH"};
inline constexpr core::CommandId CompactEMC1{"CompactEMC1"};
inline constexpr core::CommandId CompactCLWL1{"CompactCLWL1"};
inline constexpr core::CommandId InfinityWHK1{"InfinityWHK1"};
inline constexpr core::CommandId InfinityI1{"InfinityI1"};
inline constexpr core::CommandId InfinityCLWJ1{"InfinityCLWJ1"};
inline constexpr core::CommandId VectorV2{"VectorV2"};
inline constexpr core::CommandId VectrinoL1{"VectrinoL1"};
inline constexpr core::CommandId DL2{"DL2"};
inline constexpr core::CommandId ADCP{"ADCP"};
inline constexpr core::CommandId ADCPA1{"ADCPA1"};
inline constexpr core::CommandId N11{"N11"};
inline constexpr core::CommandId L1{"L1"};
inline constexpr core::CommandId Contents1{"Contents1"};
inline constexpr core::CommandId Q1{"Q1"};
inline constexpr core::CommandId V2{"V2"};
inline constexpr core::CommandId F1{"F1"};
inline constexpr core::CommandId SDFS1{"SDFS1"};
inline constexpr core::CommandId D1{"D1"};
inline constexpr core::CommandId T3{"T3"};
inline constexpr core::CommandId I2{"I2"};
inline constexpr core::CommandId T5{"T5"};
inline constexpr core::CommandId P2{"P2"};
inline constexpr core::CommandId V1{"V1"};
inline constexpr core::CommandId H1{"H1"};

} // namespace quillon::cmd
