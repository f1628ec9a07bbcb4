// The program's settings values: each one's name in the settings key, its
// type and its default. Every reader and writer of a value goes through
// this table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quillora::settings {

enum class SettingType {
    Text,    // REG_SZ
    Flag,    // REG_DWORD: 1 is on, anything else off
    Colour,  // REG_SZ holding a colour text (colour_text.h); empty keeps the shown colour
};

struct Setting {
    std::string_view name;
    SettingType type;
    std::string_view default_text = {};  // Text and Colour
    bool default_on = false;             // Flag
};

inline constexpr Setting kDirBuscar{"DirBuscar", SettingType::Text};
inline constexpr Setting kDirSalvar{"DirSalvar", SettingType::Text};
// The program's windows are minimised while the desktop is captured.
inline constexpr Setting kMinimizar{"Minimizar", SettingType::Flag};
// The source list's selection background and text.
inline constexpr Setting kListCor1{"ListCor1", SettingType::Colour};
inline constexpr Setting kListCor2{"ListCor2", SettingType::Colour};
// A silver line under every item of the source list.
inline constexpr Setting kLinhasHorizontais{"LinhasHorizontais", SettingType::Flag};
// A batch run keeps the sources' folders below the output folder.
inline constexpr Setting kManterSubpastas{"ManterSubpastas", SettingType::Flag};

inline constexpr std::array kSettings = {kDirBuscar, kDirSalvar,         kMinimizar,      kListCor1,
                                         kListCor2,  kLinhasHorizontais, kManterSubpastas};

}  // namespace quillora::settings
