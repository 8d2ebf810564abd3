// Commercial document headers: DocumentVente (sales and purchases), DocumentStock (stock
// movements and manufacturing) and DocumentInterne, stored in one table under DO_Cle
// ("<DO_Type>:<DO_Piece>") with the name of their kind (field "espece"), so that each factory
// lists and reads only its own. CreateType(type) records DO_Type; a header without piece gets
// the next one of its type at SetDefaultDO_Piece or Write. Remove takes the lines with it.
#include "simulateur/catalogue/documents.h"

#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents_traitements.h"
#include "simulateur/catalogue/transferts.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace documents {
namespace {

using Json = nlohmann::json;

// The trailing number of a piece, and where it starts; nothing when it does not end in digits.
std::optional<std::pair<std::size_t, long long>> numeroFinal(const std::string& piece) {
  // Finds the last character that is not a digit; the number starts just after it, or at 0 when
  // the piece is all digits. In "MS00041" that character is at 1, so the result is {2, 41}.
  std::size_t debut = piece.find_last_not_of("0123456789");
  debut = debut == std::string::npos ? 0 : debut + 1;
  // The first test also covers an empty piece. Eighteen digits always fit in a long long, whereas
  // nineteen may not, and std::stoll would then throw.
  if (debut == piece.size() || piece.size() - debut > 18) {
    return std::nullopt;
  }
  return std::pair{debut, std::stoll(piece.substr(debut))};
}

} // namespace

std::string prefixePiece(std::int64_t type) {
  switch (type) {
  case 180:
    return "ME";
  case 190:
    return "MS";
  case 220:
    return "PF";
  case 230:
    return "OF";
  case 240:
    return "BF";
  default:
    return fmt::format("P{}-", type);
  }
}

std::string prochainePiece(Societe& societe, std::int64_t type) {
  std::optional<std::string> derniere;
  // Below any number a piece can end in, so that a piece numbered 0 is still kept as the highest.
  long long plusGrand = -1;
  for (const Json& document : societe.lire(tableDocuments)) {
    // A record without DO_Type reads as -1 and so is not counted under a real document type.
    if (document.value("DO_Type", std::int64_t{-1}) != type) {
      continue;
    }
    const std::string piece = document.value("DO_Piece", std::string());
    // Numbers are compared by value, not as text, so "MS10" ranks above "MS9". Pieces without a
    // usable trailing number are passed over, and on a tie the first one met is kept, with its
    // prefix and width.
    if (auto numero = numeroFinal(piece); numero && numero->second > plusGrand) {
      plusGrand = numero->second;
      derniere = piece;
    }
  }
  // Also reached when the type has documents but none of their pieces ends in a usable number.
  if (!derniere) {
    return prefixePiece(type) + "00001";
  }
  // derniere was kept only because numeroFinal could read it, so this second reading has a value.
  const std::size_t debut = numeroFinal(*derniere)->first;
  // The width is the digit count of the previous piece, and only a minimum: "P6-00009" gives
  // "P6-00010", and "P6-99999" grows to "P6-100000".
  return fmt::format("{}{:0{}d}", derniere->substr(0, debut), plusGrand + 1,
                     derniere->size() - debut);
}

void numeroterPiece(ObjetSimule& document) {
  if (!document.societe || !texteDeCle(document.champ("DO_Piece")).empty()) {
    return;
  }
  // A document without a type is numbered as type 0, whose first piece is "P0-00001".
  const std::int64_t type = entierDe(document.champ("DO_Type")).value_or(0);
  (void)document.ecrireChamp("DO_Piece", Valeur::texte(prochainePiece(*document.societe, type)));
}

std::string cleDocument(std::int64_t type, std::string_view piece) {
  return fmt::format("{}:{}", type, piece);
}

} // namespace documents

namespace especes {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;
using namespace documents;

// Runs as the preparation step of the generic storing members. The piece must come first, as the
// key is built from it; the key is then recomputed from the current type and piece. The "espece"
// field is what fabriqueDocuments filters on: without it no factory would list the record.
void preparerEntete(ObjetSimule& document) {
  numeroterPiece(document);
  const std::int64_t type = entierDe(document.champ("DO_Type")).value_or(0);
  (void)document.ecrireChamp(
      "DO_Cle", Valeur::texte(cleDocument(type, texteDeCle(document.champ("DO_Piece")))));
  (void)document.ecrireChamp("espece", Valeur::texte(document.espece().nom));
}

Refus jamaisEnregistre() {
  return refusSage("Le document n'est pas enregistré.");
}

// Unlike numeroterPiece, this replaces a piece already set. The number comes from the stored
// documents and is not reserved: two new headers of one type that ask before either is written get
// the same piece.
Issue<Valeur> pieceParDefaut(ObjetSimule& document, Arguments) {
  if (!document.societe) {
    return refusSage("La base n'est pas ouverte.");
  }
  const std::int64_t type = entierDe(document.champ("DO_Type")).value_or(0);
  (void)document.ecrireChamp("DO_Piece", Valeur::texte(prochainePiece(*document.societe, type)));
  return Valeur();
}

// Only checks that the document has been stored; it takes no lock and changes nothing.
Issue<Valeur> pourModifier(ObjetSimule& document, Arguments) {
  if (!document.persiste) {
    return jamaisEnregistre();
  }
  return Valeur();
}

// Read: the stored record again, over what was changed since.
Issue<Valeur> relire(ObjetSimule& document, Arguments) {
  if (!document.persiste || !document.societe) {
    return jamaisEnregistre();
  }
  // The lookup uses the DO_Cle set at the last preparation, so a DO_Piece changed since then does
  // not hide the stored record.
  const std::string cle = texteDeCle(document.champ("DO_Cle"));
  const Json* stocke = document.societe->trouver(tableDocuments, "DO_Cle", cle);
  if (stocke == nullptr) {
    return refusSage("Le document " + texteDeCle(document.champ("DO_Piece")) + " n'existe pas.");
  }
  remplir(document, *stocke);
  return Valeur();
}

// Remove: the lines first, then the header.
Action suppression(Action supprimer) {
  return [supprimer = std::move(supprimer)](ObjetSimule& document, Appel appel,
                                            Arguments args) -> Issue<Valeur> {
    // Lines are tied to their header by its key, which is read here before the header is removed.
    // A header that was never stored, or any call that is not a method call, goes straight to the
    // generic action.
    if (appel == Appel::Methode && document.persiste && document.societe) {
      retirerLignes(*document.societe, texteDeCle(document.champ("DO_Cle")));
    }
    return supprimer(document, appel, args);
  };
}

std::vector<Membre> membresEntete() {
  std::vector<Membre> membres = enregistrementStocke({.preparer = preparerEntete});
  // This reference points into the vector, so the action is wrapped before the push_back calls
  // below, which may move the elements and leave it dangling.
  Action& supprimer = actionNommee(membres, "Remove");
  supprimer = suppression(std::move(supprimer));
  for (Membre m :
       {methode("SetDefaultDO_Piece", pieceParDefaut), methode("CouldModified", pourModifier),
        methode("Read", relire), reference("DepotStockage", "Depot", "DE_No"),
        accesFabriqueRattachee("FactoryDocumentLigne", "FactoryDocumentLigne")}) {
    membres.push_back(std::move(m));
  }
  return membres;
}

// The three header kinds share these fields, the table and the key; documents() then adds the
// members that set them apart.
Espece entete(std::string nom) {
  return {.nom = std::move(nom),
          .champs = {{"DO_Type", TypeValeur::Entier32},
                     {"DO_Piece", TypeValeur::Texte},
                     {"DO_Ref", TypeValeur::Texte},
                     {"DO_Date", TypeValeur::Date},
                     {"DO_DateLivr", TypeValeur::Date},
                     {"DO_DateFabrication", TypeValeur::Date},
                     {"CT_Num", TypeValeur::Texte},
                     {"DE_No", TypeValeur::Entier32},
                     {"DO_Cle", TypeValeur::Texte},
                     {"espece", TypeValeur::Texte}},
          .membres = membresEntete(),
          .table = tableDocuments,
          .cle = "DO_Cle"};
}

// ExistPiece and ReadPiece (type, piece): the lookups on the composite key.
std::optional<std::string> cleDes(Arguments args) {
  // Signed and unsigned integers of any width are accepted as the type, since callers differ in
  // the one they pass; a type given as text yields no key.
  if (args.size() != 2 || !(args[0].estEntierSigne() || args[0].estNonSigne()) ||
      args[1].type() != TypeValeur::Texte) {
    return std::nullopt;
  }
  return cleDocument(*entierDe(args[0]), args[1].texte());
}

Membre lecturePiece(const std::vector<Membre>& generiques) {
  Membre lire = rechercheComposee("ReadPiece", generiques, "ReadCle", cleDes);
  // The generic action is moved into the closure before the new one is assigned to the same field,
  // so the wrapper calls the former action and not itself.
  lire.action = [lire = std::move(lire.action)](ObjetSimule& f, Appel appel,
                                                Arguments args) -> Issue<Valeur> {
    Issue<Valeur> lu = lire(f, appel, args);
    // A refusal that carries a description is reworded to name the piece the caller asked for, not
    // the composite key; one with an empty description is returned as it is.
    if (auto* refus = std::get_if<Refus>(&lu); refus && !refus->description.empty()) {
      return refusSage("Le document " + args[1].texte() + " n'existe pas.");
    }
    return lu;
  };
  return lire;
}

Espece fabriqueDocuments(std::string produite) {
  // Needed because the three kinds share one table: DocumentStock records stay out of the
  // DocumentVente factory. The name is captured by value, as the filter outlives this call.
  auto voit = [produite](const ObjetSimule&, const Json& document) {
    return document.value("espece", std::string()) == produite;
  };
  std::vector<Membre> generiques = fabrique(
      {.produite = produite, .cles = {{"Cle", "DO_Cle"}}, .champType = "DO_Type", .voit = voit});
  // Both lookups are built on the ExistCle and ReadCle members, so the generic list must exist
  // first; it is then appended and those members remain callable.
  std::vector<Membre> membres = {
      rechercheComposee("ExistPiece", generiques, "ExistCle", cleDes),
      lecturePiece(generiques),
  };
  membres.insert(membres.end(), generiques.begin(), generiques.end());
  return {.nom = "Factory" + produite,
          .membres = std::move(membres),
          .acces = {{"ApplicationCial", "Factory" + produite}}};
}

} // namespace

std::vector<Espece> documents() {
  Espece vente = entete("DocumentVente");
  // One kind serves sales and purchases, so both members resolve the same CT_Num field, each to
  // its own kind of third party.
  vente.membres.push_back(reference("Client", "Client", "CT_Num"));
  vente.membres.push_back(reference("Fournisseur", "Fournisseur", "CT_Num"));
  membresReglementVente(vente);
  ajouterTiersParDefaut(vente.membres);
  Espece stock = entete("DocumentStock");
  completerEnteteTransfert(stock);
  Espece interne = entete("DocumentInterne");
  ajouterTiersParDefaut(interne.membres);
  return {
      std::move(vente),
      std::move(stock),
      std::move(interne),
      fabriqueDocuments("DocumentVente"),
      fabriqueDocuments("DocumentStock"),
      fabriqueDocuments("DocumentInterne"),
  };
}

} // namespace especes
} // namespace vandrake::simulateur
