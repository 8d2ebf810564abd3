/*
 * Posts a journal entry through an encoding process, then reads back what was written.
 * CreerEcriture fills the header, adds the lines with their allocations and calls Process, the
 * point from which entries exist. lireResultatEcritures then walks the written list, collects the
 * numbers and completes each entry with the allocations and free fields of the request line at the
 * same position. Failures before Process and after it are reported differently, because after it a
 * repeated request would post the entries twice.
 */
#include "sageom/compta/ecriture.h"

#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <utility>

#include "sageom/compta/affaire.h"
#include "sageom/compta/lookup.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::compta {
namespace {

using model::EcritureLigneDTO;
using model::Reponse;

// A read whose failure is not reported: empty text.
std::string texteOuVide(const Objet& objet, std::string_view propriete) {
  // The fault is dropped on purpose of the signature: callers see an empty string, the same as for
  // an empty property.
  Resultat<std::string> texte = GetPropString(objet, propriete);
  return texte ? *std::move(texte) : std::string();
}

// The free fields of entry `i`, a failure naming its position.
Statut infoLibresDeLaLigne(const Conn& conn, const std::string& numero, std::int64_t i,
                           const json::TextesLibres& infoLibres) {
  Statut ecrits = appliquerInfoLibresEcriture(conn, numero, infoLibres);
  if (!ecrits) {
    // The position is put around the fault, as "ligne 3" for the third written entry, since the
    // step code is the same for every line.
    return ecrits.entourer(fmt::format("ligne {}", i));
  }
  return {};
}

// Entry `i` of the written list: its numbers into the response, then what its request line
// asked for beyond the process.
std::optional<Reponse> relireEcriture(const Conn& conn, const Objet& liste, std::int64_t i,
                                      const EcritureLigneDTO* ligne, Reponse& reponse) {
  Objet ecriture;
  Sequence s;
  // Item counts from 1, like i.
  s.etape("SAGE_LIST_ITEM",
          [&] { return dans(ecriture, GetPropDispatchStrict(liste, "Item", {i})); });
  if (!s) {
    return std::move(s).issue();
  }
  std::string numero = texteOuVide(ecriture, "EC_No");
  // The piece is taken from the first entry that gives a non-empty one; later entries do not
  // replace it.
  if (reponse.piece.empty()) {
    reponse.piece = texteOuVide(ecriture, "EC_Piece");
  }
  // The object is released before the follow-up work, which reads the entry again by its number.
  ecriture.reinitialiser();
  // The number is recorded before the follow-up steps, so that a failure in them still reports
  // this entry.
  reponse.ecritures.push_back({static_cast<std::int32_t>(i), numero});
  // An entry without a request line has its numbers reported and nothing more.
  if (ligne == nullptr) {
    return std::nullopt;
  }
  auto garantir = [&] { return garantirAnalytiques(conn, numero, ligne->analytiques); };
  auto libres = [&] { return infoLibresDeLaLigne(conn, numero, i, ligne->infoLibres); };
  // Both steps need the number read above: an empty one is refused by numeroEcriture. Allocations
  // are completed before the free fields are written.
  s.sousSequenceSi(!ligne->analytiques.empty(), garantir)
      .etapeSi(!ligne->infoLibres.empty(), "SAGE_INFOLIBRE", libres);
  return std::move(s).issue();
}

} // namespace

// Nothing is posted until Process, so a failure in the header or in a line is answered without the
// note that the entry is recorded.
Reponse CreerEcriture(const Conn& conn, const model::EcritureRequeteDTO& d) {
  Objet process, journal;
  std::int64_t numerotation = 0;
  Sequence s;
  s.etape("SAGE_CREATE_PROCESS",
          [&] {
            return dans(process, CallMethodDispatchStrict(conn.Cpta(), "CreateProcess_Encoder"));
          })
      .etapeSi(!d.date.empty(), "SAGE_DATE", [&] { return PutProp(process, "Date", d.date); })
      .etapeSi(!d.reference.empty(), "SAGE_REFERENCE",
               [&] { return PutProp(process, "EC_Reference", d.reference); })
      .etapeSi(!d.intitule.empty(), "SAGE_INTITULE",
               [&] { return PutProp(process, "EC_Intitule", d.intitule); })
      .etape("SAGE_JOURNAL", [&] { return dans(journal, LireJournal(conn, d.journal)); })
      .etape("SAGE_SET_JOURNAL", [&] { return PutProp(process, "Journal", journal); })
      .etape("SAGE_JO_NUMPIECE", [&] {
        Statut lu = dans(numerotation, GetPropInt(journal, "JO_NumPiece"));
        journal.reinitialiser();
        return lu;
      });
  // A journal that numbers its pieces ignores the request's piece.
  const bool pieceManuelle = numerotation == 0;
  // JO_NumPiece at 0 means that the request must supply the piece. An empty piece is then refused
  // here, before any line is added.
  s.echouerSi(pieceManuelle && d.piece.empty(), "PIECE_MANQUANTE",
              "Le journal n'est pas en numérotation automatique : le champ \"piece\" est "
              "obligatoire.")
      .etapeSi(pieceManuelle, "SAGE_EC_PIECE",
               [&] { return PutProp(process, "EC_Piece", d.piece); });
  for (const EcritureLigneDTO& ligne : d.lignes) {
    s.sousSequence([&] { return ajouterLigneEcriture(conn, process, ligne); });
  }
  // Asked once all lines are in and before Process, so that a refusal stops the entry while
  // nothing is posted.
  s.sousSequence([&] { return refusDuTraitement(process); });
  s.etape("SAGE_PROCESS", [&] { return CallMethodVoid(process, "Process"); });
  if (!s) {
    return std::move(s).reponse();
  }
  return lireResultatEcritures(conn, process, d.lignes);
}

// Builds the line from the process's own factory, so that it belongs to the entry being encoded,
// and writes it last.
std::optional<Reponse> ajouterLigneEcriture(const Conn& conn, const Objet& process,
                                            const EcritureLigneDTO& l) {
  Objet fabrique, ligne, compte, tiers;
  Sequence s;
  // The general account is set before the optional third party, and each is released once set.
  // Only "C" gives EC_Sens 1; "D", an empty text or any other value gives 0.
  s.etape("SAGE_LIGNE_FACTORY",
          [&] { return dans(fabrique, GetPropDispatchStrict(process, "FactoryEcritureIn")); })
      .etape("SAGE_LIGNE_CREATE", [&] { return dans(ligne, creerEtLiberer(fabrique)); })
      .etape("SAGE_LIGNE_COMPTEG", [&] { return dans(compte, LireCompteG(conn, l.compteGeneral)); })
      .etape("SAGE_LIGNE_SET_COMPTEG", [&] { return poserEtLiberer(ligne, "CompteG", compte); })
      .etapeSi(!l.tiers.empty(), "SAGE_LIGNE_TIERS",
               [&] { return dans(tiers, LireTiers(conn, l.tiers)); })
      .etapeSi(!l.tiers.empty(), "SAGE_LIGNE_SET_TIERS",
               [&] { return poserEtLiberer(ligne, "Tiers", tiers); })
      .etapeSi(!l.intitule.empty(), "SAGE_LIGNE_INTITULE",
               [&] { return PutProp(ligne, "EC_Intitule", l.intitule); })
      .etapeSi(!l.refPiece.empty(), "SAGE_LIGNE_REFPIECE",
               [&] { return PutProp(ligne, "EC_RefPiece", l.refPiece); })
      .etapeSi(!l.echeance.empty(), "SAGE_LIGNE_ECHEANCE",
               [&] { return PutProp(ligne, "EC_Echeance", l.echeance); })
      .etape("SAGE_LIGNE_SENS",
             [&] { return PutProp(ligne, "EC_Sens", std::int32_t{l.sens == "C" ? 1 : 0}); })
      .etape("SAGE_LIGNE_MONTANT", [&] { return PutProp(ligne, "EC_Montant", l.montant); });
  // Allocations are attached to the line object before the line's own WriteDefault.
  for (std::size_t i = 0; i < l.analytiques.size(); ++i) {
    s.sousSequence(
        [&] { return ajouterAnalytique(conn, ligne, static_cast<int>(i + 1), l.analytiques[i]); });
  }
  s.etape("SAGE_LIGNE_WRITE", [&] { return CallMethodVoid(ligne, "WriteDefault"); });
  return std::move(s).issue();
}

Reponse lireResultatEcritures(const Conn& conn, const Objet& process,
                              const std::vector<EcritureLigneDTO>& lignes) {
  Objet liste;
  std::int64_t nombre = 0;
  // Process has written the entries: a failure from here on must not look like nothing was.
  Sequence s;
  s.enregistre(" (écriture enregistrée dans SAGE)");
  auto lireListe = [&] { return dans(liste, GetPropDispatchStrict(process, "ListEcrituresOut")); };
  auto compter = [&] { return dans(nombre, GetPropInt(liste, "Count")); };
  s.etape("SAGE_LIST_ECRITURES", lireListe).etape("SAGE_LIST_COUNT", compter);
  Reponse reponse;
  // The loop stops at the first failure. With 2 request lines and 3 written entries, i = 3 gives
  // position 2, outside the request, so ligne is null.
  for (std::int64_t i = 1; s && i <= nombre; ++i) {
    const auto position = static_cast<std::size_t>(i - 1);
    const EcritureLigneDTO* ligne = position < lignes.size() ? &lignes[position] : nullptr;
    s.sousSequence([&] { return relireEcriture(conn, liste, i, ligne, reponse); });
  }
  if (!s) {
    // What was read back goes with the failure, so that the entries are not posted again.
    Reponse echec = std::move(s).reponse();
    echec.piece = std::move(reponse.piece);
    echec.ecritures = std::move(reponse.ecritures);
    return echec;
  }
  // Set only once every entry has been read and completed.
  reponse.ok = true;
  return reponse;
}

// Reads the entry afresh by its number, so it needs no object from the process.
Statut appliquerInfoLibresEcriture(const Conn& conn, std::string_view numero,
                                   const json::TextesLibres& infoLibres) {
  Resultat<std::int32_t> no = numeroEcriture(numero);
  if (!no) {
    return no.faute();
  }
  Resultat<Objet> ecriture = LireEcriture(conn, *no);
  if (!ecriture) {
    return ecriture.faute();
  }
  if (Statut ecrits = SetInfoLibresTextes(*ecriture, infoLibres); !ecrits) {
    return ecrits;
  }
  // The fields set above are followed by the entry's Write; it is skipped when setting them
  // failed.
  return CallMethodVoid(*ecriture, "Write");
}

} // namespace vandrake::sageom::compta
