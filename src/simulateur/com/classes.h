// The classes this server offers: the stand-in's, and its own test class.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "automation/com/windows_com.h"

namespace vandrake::simulateur::com {

struct Classe {
  std::string_view progId;
  // A new object of the class, holding the one reference handed out.
  std::function<HRESULT(IDispatch**)> creer;
};

// The class registered under this identifier, if the server has it.
std::optional<Classe> classeDe(REFCLSID clsid);

// Test hooks: a withdrawn class answers as one that is not installed, until restored.
void retirerClasse(std::string_view progId);
void retablirClasses();
bool estRetiree(std::string_view progId);

} // namespace vandrake::simulateur::com
