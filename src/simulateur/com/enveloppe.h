// The IDispatch of any in-process automation object: member lookup, invocation, enumeration.
// Its COM references are references of the object itself, so the stand-in counts them.
#pragma once

#include <optional>

#include "automation/com/windows_com.h"
#include "automation/local/objet_local.h"

namespace vandrake::simulateur::com {

// A new IDispatch over the object, holding one reference of its own to it.
IDispatch* envelopper(automation::ObjetLocal* objet);
// The object behind one of our IDispatch, or null for a foreign interface. Adds no reference.
automation::ObjetLocal* objetEnveloppe(IUnknown* inconnu);

// Value conversions of the server side: objects travel as our IDispatch.
void versVariant(const automation::Valeur& valeur, VARIANT& sortie);
// Fails (nothing) for an interface that is not one of ours.
std::optional<automation::Valeur> depuisVariant(const VARIANT& v);

} // namespace vandrake::simulateur::com
