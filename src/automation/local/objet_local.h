// The in-process backend: automation objects implemented in this process, behind the same
// late-bound surface that COM offers (member lookup by name, then invocation by identifier).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "automation/automation.h"

namespace vandrake::automation {

// Failure codes, with the values of their COM counterparts.
namespace codes {
inline constexpr std::int32_t exception = static_cast<std::int32_t>(0x80020009); // DISP_E_EXCEPTION
inline constexpr std::int32_t nomInconnu =
    static_cast<std::int32_t>(0x80020006); // DISP_E_UNKNOWNNAME
inline constexpr std::int32_t membreAbsent =
    static_cast<std::int32_t>(0x80020003); // DISP_E_MEMBERNOTFOUND
inline constexpr std::int32_t typeIncompatible =
    static_cast<std::int32_t>(0x80020005); // DISP_E_TYPEMISMATCH
inline constexpr std::int32_t nombreArguments =
    static_cast<std::int32_t>(0x8002000E); // DISP_E_BADPARAMCOUNT
inline constexpr std::int32_t classeNonEnregistree =
    static_cast<std::int32_t>(0x80040154); // REGDB_E_CLASSNOTREG
inline constexpr std::int32_t chaineClasseInvalide =
    static_cast<std::int32_t>(0x800401F3); // CO_E_CLASSSTRING
inline constexpr std::int32_t pasImplemente = static_cast<std::int32_t>(0x80004001); // E_NOTIMPL
} // namespace codes

// Identifier of the standard enumerator member, as DISPID_NEWENUM.
inline constexpr std::int32_t idNouvelleEnumeration = -4;

// A refused call: the failure code and the component's own description (may be empty).
struct Refus {
  std::int32_t code = codes::exception;
  std::string description;
};

template <typename T> using Issue = std::variant<T, Refus>;

// One in-process automation object. Reference counted: the handle `Objet` adds and releases
// references; the object deletes itself when the last one goes.
class ObjetLocal {
public:
  virtual ~ObjetLocal() = default;
  virtual void ajouterReference() = 0;
  virtual void libererReference() = 0;

  // Member lookup, without regard to letter case. An unknown name is refused with nomInconnu.
  virtual Issue<std::int32_t> identifiant(std::string_view nom) = 0;
  // The class whose objects all give a name the same identifier, for the caller to keep it
  // (as a COM client keeps DISPIDs); null when each object resolves its own names.
  virtual const void* classe() const { return nullptr; }
  // Invocation. For Appel::Ecriture the written value is the last argument.
  virtual Issue<Valeur> invoquer(std::int32_t id, Appel appel,
                                 std::span<const Valeur> arguments) = 0;
  // The elements of a collection (what its standard enumerator yields).
  virtual Issue<std::vector<Valeur>> elements() = 0;
};

// Classes of the process, by ProgID and by class identifier in text form.
using FabriqueLocale = std::function<Issue<Objet>()>;
void enregistrerClasse(std::string progId, std::string clsid, FabriqueLocale fabrique);
void oublierClasses();

// The handle of an in-process object (adds a reference of its own).
Objet objetLocal(ObjetLocal* objet);
ObjetLocal* versLocal(const Objet& objet);

// The automation layer's text for a refusal: the system's message for the code, then the
// component's description in parentheses when there is one.
std::string texteRefus(const Refus& refus);

} // namespace vandrake::automation
