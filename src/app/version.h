// The version texts, fixed when the program is built.
#pragma once

#include <string_view>

namespace vandrake::app {

inline constexpr std::string_view Version = VANDRAKE_VERSION;
inline constexpr std::string_view BuildDate = VANDRAKE_BUILD_DATE;

} // namespace vandrake::app
