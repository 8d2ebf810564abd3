// Collaborators: created, or updated when one has the same name and first name.
#pragma once

#include "model/collaborateur.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::compta {

// ok with the staff number read back and "Collaborateur créé." or "Collaborateur mis à jour.";
// otherwise the failing step's error.
model::Reponse CreerCollaborateur(const Conn& conn, const model::CollaborateurRequeteDTO& d);

} // namespace vandrake::sageom::compta
