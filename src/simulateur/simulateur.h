// The Sage stand-in: the classes it offers to the in-process automation backend.
#pragma once

#include <span>
#include <string_view>

namespace vandrake::simulateur {

namespace progIds {
inline constexpr std::string_view cpta = "Objets100c.Cpta.Stream.1";
inline constexpr std::string_view cptaSecours = "Objets100c.BSCPTAApplication100c";
inline constexpr std::string_view cial = "Objets100c.Cial.Stream.1";
inline constexpr std::string_view cialSecours = "Objets100c.BSCIALApplication100c";
inline constexpr std::string_view controle = "Vandrake.Simulateur.Controle";
} // namespace progIds

// One class of the stand-in: its ProgID, its class identifier and the kind it creates.
struct ClasseSimulee {
  std::string_view progId;
  std::string_view clsid;
  std::string_view espece;
};

// The classes, for the in-process table and for the COM server alike.
std::span<const ClasseSimulee> classes();

// Registers every class in the in-process backend's table (idempotent).
void enregistrerClasses();

} // namespace vandrake::simulateur
