/*
 * Writes customer and supplier accounts, and the records attached to them, as coded steps run one
 * after the other on a single Sequence. An account is looked up by its code, read or created,
 * filled, written, and its number read back. An attached record goes through its owner, the
 * owner's factory and a search before it is filled and written. The helpers return nothing: they
 * add steps to the caller's Sequence, which is tested before the final answer. Each step runs at
 * once, since the code after it reads the variables it fills.
 */
#include "sageom/compta/tiers.h"

#include <algorithm>
#include <utility>

#include "model/tiers.h"
#include "sageom/compta/lookup.h"
#include "texte/utf8.h"

namespace vandrake::sageom::compta {
namespace {

// The limit counts bytes, not letters: an accented letter such as é takes two in UTF-8, so 35
// bytes hold at most 17 of them.
std::string intituleEcrit(const std::string& intitule, std::size_t octets) {
  return octets == 0 ? intitule : texte::couperOctets(intitule, octets);
}

// A new record made by `creer`, with its defaults filled (SetDefault's answer does not matter).
template <typename Creer> void creerAvecDefauts(Sequence& s, Objet& fiche, Creer&& creer) {
  s.etape("SAGE_CREATE", [&] { return dans(fiche, creer()); });
  // Must come before the caller sets its fields, or the defaults could overwrite the request's
  // values.
  s.puis([&] { (void)CallMethodVoid(fiche, "SetDefault"); });
}

// The stored account, or a new one from the factory, which is released once it has made it.
void lireOuCreerCompte(Sequence& s, const Conn& conn, const SorteTiers& sorte,
                       std::string_view code, bool existant, Objet& compte) {
  if (existant) {
    s.etape(sorte.codeLecture,
            [&] { return dans(compte, lireNumero(conn, sorte.fabrique, code)); });
    return;
  }
  Objet fabrique;
  s.etape(sorte.codeFabrique,
          [&] { return dans(fabrique, GetPropDispatchStrict(conn.Cpta(), sorte.fabrique)); });
  creerAvecDefauts(s, compte, [&] { return creerEtLiberer(fabrique); });
}

// The collective account, read, set on the account, then released.
void affecterCollectif(Sequence& s, const Conn& conn, const Objet& compte,
                       std::string_view numero) {
  Objet compteG;
  // CompteGPrinc takes an object, not a number, so the account has to be read first.
  s.etape("SAGE_COMPTEG", [&] { return dans(compteG, LireCompteG(conn, numero)); });
  s.etape("SAGE_SET_COMPTEG", [&] { return PutProp(compte, "CompteGPrinc", compteG); });
}

} // namespace

void renseignerSousObjet(Sequence& s, const Objet& fiche, std::string_view code,
                         std::string_view nom,
                         std::initializer_list<ProprieteSousObjet> proprietes) {
  // Checked first so that a request with none of these values does not read the sub-object at all,
  // and cannot fail on it.
  const bool donne = std::any_of(proprietes.begin(), proprietes.end(),
                                 [](const ProprieteSousObjet& p) { return !p.valeur.empty(); });
  if (!donne) {
    return;
  }
  Objet sous;
  s.etape(code, [&] { return dans(sous, GetPropDispatchStrict(fiche, nom)); });
  for (const ProprieteSousObjet& p : proprietes) {
    // An empty value is skipped, not written: on an update the stored value stays, so a request
    // cannot clear a field this way.
    s.etapeSi(!p.valeur.empty(), p.code, [&] { return PutProp(sous, p.nom, p.valeur); });
  }
}

void renseignerAdresse(Sequence& s, const Objet& fiche, const std::string& rue,
                       const std::string& codePostal, const std::string& ville,
                       const std::string& pays) {
  renseignerSousObjet(s, fiche, "SAGE_ADRESSE", "Adresse",
                      {{"SAGE_ADRESSE_RUE", "Adresse", rue},
                       {"SAGE_CODE_POSTAL", "CodePostal", codePostal},
                       {"SAGE_VILLE", "Ville", ville},
                       {"SAGE_PAYS", "Pays", pays}});
}

template <typename DTO>
model::Reponse creerCompteTiers(const Conn& conn, const SorteTiers& sorte, const DTO& d,
                                bool siAbsent) {
  bool existant = false;
  Objet compte;
  std::string numero;

  Sequence s;
  s.etape(sorte.codeExiste,
          [&] { return dans(existant, existeNumero(conn, sorte.fabrique, d.code)); });
  // The Sequence is tested too, so a failed lookup is not answered as an unchanged account.
  // Nothing has been written at this point.
  if (s && existant && siAbsent) {
    return succes(d.code, sorte.messageInchange);
  }
  lireOuCreerCompte(s, conn, sorte, d.code, existant, compte);
  s.etape("SAGE_CT_NUM", [&] { return PutProp(compte, "CT_Num", d.code); });
  // Unlike the fields below, this one is not optional: an update also sets the collective account
  // again, and an empty number still goes to the lookup.
  affecterCollectif(s, conn, compte, d.compteGeneral);
  s.etapeSi(!d.intitule.empty(), "SAGE_CT_INTITULE", [&] {
    return PutProp(compte, "CT_Intitule", intituleEcrit(d.intitule, sorte.intituleOctets));
  });
  s.etapeSi(!d.siret.empty(), "SAGE_CT_SIRET",
            [&] { return PutProp(compte, "CT_Siret", d.siret); });
  renseignerSousObjet(
      s, compte, "SAGE_TELECOM", "Telecom",
      {{"SAGE_EMAIL", "EMail", d.email}, {"SAGE_TELEPHONE", "Telephone", d.telephone}});
  renseignerAdresse(s, compte, d.adresse, d.codePostal, d.ville, d.pays);
  s.etape("SAGE_WRITE", [&] { return CallMethodVoid(compte, "Write"); });
  // Sits between Write and the read-back: if the read-back fails, the account is already stored,
  // which is what this text says.
  s.enregistre(" (tiers enregistré dans SAGE)");
  // The final answer carries the number as the record now holds it, not as the request spelled it.
  s.etape("SAGE_CT_NUM_RELECTURE", [&] { return dans(numero, GetPropString(compte, "CT_Num")); });
  if (!s) {
    return std::move(s).reponse();
  }
  return succes(std::move(numero), existant ? sorte.messageMisAJour : sorte.messageCree);
}

// The template's body is in this source file, so each record type needs its instantiation here;
// another type would compile elsewhere but fail to link.
template model::Reponse creerCompteTiers(const Conn&, const SorteTiers&,
                                         const model::ClientRequeteDTO&, bool);
template model::Reponse creerCompteTiers(const Conn&, const SorteTiers&,
                                         const model::FournisseurRequeteDTO&, bool);

model::Reponse ecrireRattache(const Rattache& r) {
  Objet proprietaire;
  Objet fabrique;
  Objet fiche;

  Sequence s;
  s.etape(r.codeProprietaire, [&] { return dans(proprietaire, r.lireProprietaire()); });
  s.etape(r.codeFabrique,
          [&] { return dans(fabrique, GetPropDispatchStrict(proprietaire, r.fabrique)); });
  s.etape(r.codeRecherche, [&] { return dans(fiche, r.chercher(fabrique)); });
  // Taken before the creation, which fills the same variable: later, a new record would look like
  // a found one and get the update message.
  const bool existant = static_cast<bool>(fiche);
  if (!existant) {
    creerAvecDefauts(s, fiche, [&] { return CallMethodDispatchStrict(fabrique, "Create"); });
  }
  // The callback adds its steps to this same Sequence, after the defaults and before Write, so its
  // fields are part of what is written.
  r.renseigner(s, fiche);
  s.etape("SAGE_WRITE", [&] { return CallMethodVoid(fiche, "Write"); });
  if (!s) {
    return std::move(s).reponse();
  }
  return succes(r.identifiant, existant ? r.messageMisAJour : r.messageCree);
}

} // namespace vandrake::sageom::compta
