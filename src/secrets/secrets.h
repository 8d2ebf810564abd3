// A company's stored Sage credentials: a "secrets.dat" file holding the JSON of a
// `SocieteCredentials` sealed by the system's data-protection service for the current user.
#pragma once

#include <string>
#include <string_view>

#include "model/dossiers.h"
#include "texte/resultat.h"

namespace vandrake::secrets {

// The login and password of the file; missing keys give empty texts. No failure text ever holds
// the decrypted content.
Resultat<model::SocieteCredentials> Charger(std::string_view chemin);

// Charger, kept for the process while the file keeps its size, time and identity: a worker does
// not read and decrypt the same credentials at every request. A failure is never kept.
Resultat<model::SocieteCredentials> ChargerRetenu(std::string_view chemin);

// The plain bytes of protected bytes.
Resultat<std::string> unprotect(std::string_view protege);

// The protected form of plain bytes, for the current user.
Resultat<std::string> proteger(std::string_view clair);

// Writes the protected credentials at `chemin`, creating its folder if needed.
Statut Enregistrer(std::string_view chemin, const model::SocieteCredentials& identifiants);

} // namespace vandrake::secrets
