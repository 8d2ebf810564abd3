/*
 * Ties COM program and class identifiers to the kind of object each creates. One constant table
 * serves both classes() and enregistrerClasses, whose factories make the object with no company
 * attached.
 */
#include <array>

#include "simulateur/comportements.h"
#include "simulateur/simulateur.h"

namespace vandrake::simulateur {
namespace {

// The cptaSecours and cialSecours entries repeat the kind of cpta and cial under their own CLSID.
constexpr std::array<ClasseSimulee, 5> table{{
    {progIds::cpta, "{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E01}", "ApplicationCompta"},
    {progIds::cptaSecours, "{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E02}", "ApplicationCompta"},
    {progIds::cial, "{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E03}", "ApplicationCial"},
    {progIds::cialSecours, "{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E04}", "ApplicationCial"},
    {progIds::controle, "{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E05}", "Controle"},
}};

} // namespace

std::span<const ClasseSimulee> classes() {
  return table;
}

void enregistrerClasses() {
  for (const ClasseSimulee& c : table) {
    automation::enregistrerClasse(std::string(c.progId), std::string(c.clsid),
                                  [espece = c.espece] { return nouvelObjet(espece, nullptr); });
  }
}

} // namespace vandrake::simulateur
