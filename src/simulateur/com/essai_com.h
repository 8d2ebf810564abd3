// A test class that only the COM path needs: an object property taken by reference alone
// (PROPERTYPUTREF), and the withdrawal of classes so that creation fails as for a class that
// is not installed.
#pragma once

#include <string_view>

#include "automation/com/windows_com.h"

namespace vandrake::simulateur::com::essai {

inline constexpr std::string_view progId = "Vandrake.Simulateur.EssaiCom";
inline constexpr std::string_view clsid = "{5F1650BF-8B32-4B13-8CFF-64E251696AA6}";

HRESULT creer(IDispatch** sortie);

} // namespace vandrake::simulateur::com::essai
