// The records of the stand-in's tables. A record is kept as its JSON text, the company file's
// own bytes for one not changed since it was read; it is built as a tree only when read, and that
// tree is dropped again at the end of the next commit (`oublier`): memory stays near the file's
// size, and opening a large company reads its text without building its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrake::simulateur {

class Table {
public:
  // A member of a record as read: its key's literal (quotes included) and its value's text.
  struct MembreLu {
    std::string_view cle;
    std::string_view valeur;
  };
  // A record checked as JSON: its text, and its members among those read with it.
  struct Lu {
    std::string_view texte;
    std::uint32_t premier = 0;
    std::uint32_t nombre = 0;
  };
  // The records of one table, and the members read with them, which the tables of one file share.
  struct Textes {
    std::vector<Lu> enregistrements;
    std::shared_ptr<const std::vector<MembreLu>> membres;
  };

  Table() = default;
  // The elements of a JSON list (none for another value).
  explicit Table(nlohmann::json liste);
  // Records read from `source`.
  Table(std::shared_ptr<const std::string> source, Textes textes);

  std::size_t size() const { return fiches_.size(); }
  bool empty() const { return fiches_.empty(); }
  // The record as a tree, valid until the table changes or forgets its trees.
  const nlohmann::json& operator[](std::size_t i) const;
  // The key text of the record's field (as texteDeCle reads it), none when it has no such field;
  // read from the record's text when it has no tree.
  std::optional<std::string> cle(std::size_t i, std::string_view champ) const;

  // `texte`, when given, is the record's text as dump() writes it.
  void remplacer(std::size_t i, nlohmann::json enregistrement, std::string texte = {});
  void ajouter(nlohmann::json enregistrement, std::string texte = {});
  void retirer(std::size_t i);
  // The record, or every record as a list, built for the moment (the table keeps no tree of it).
  nlohmann::json enregistrement(std::size_t i) const;
  nlohmann::json liste() const;
  // The trees built since the last time dropped, the records changed kept as their texts.
  void oublier();

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = nlohmann::json;
    using difference_type = std::ptrdiff_t;
    using pointer = const nlohmann::json*;
    using reference = const nlohmann::json&;

    const_iterator() = default;
    const_iterator(const Table* table, std::size_t i) : table_(table), i_(i) {}
    reference operator*() const { return (*table_)[i_]; }
    pointer operator->() const { return &(*table_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator avant = *this;
      ++i_;
      return avant;
    }
    bool operator==(const const_iterator& autre) const { return i_ == autre.i_; }

  private:
    const Table* table_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, fiches_.size()}; }

private:
  struct Fiche {
    std::string_view lu;       // in source_, while the record is as the file gave it
    std::uint32_t premier = 0; // its members in membres_, while `lu` holds it
    std::uint32_t nombre = 0;
    std::string propre; // its text once changed, when `lu` no longer holds it
    mutable nlohmann::json arbre;
    mutable bool construit = false; // `arbre` holds the record
    std::string_view texte() const { return propre.empty() ? lu : std::string_view(propre); }
  };

  std::optional<std::string_view> membre(const Fiche& fiche, std::string_view champ) const;

  std::shared_ptr<const std::string> source_;
  std::shared_ptr<const std::vector<MembreLu>> membres_;
  std::vector<Fiche> fiches_;
  mutable std::vector<std::size_t> construits_; // the records with a tree, to drop
};

// A company file's content: its tree, but for the tables' records ("compta" and "gescom" lists,
// named "compta.<table>"), which stay as their texts.
using Tables = std::map<std::string, Table, std::less<>>;
struct ContenuSociete {
  nlohmann::json donnees;
  Tables tables;
};

// None when the text is no JSON object.
std::optional<ContenuSociete> lireSociete(std::shared_ptr<const std::string> texte);

// The content whole, its tables back in their halves ("compta.clients" is the member "clients" of
// "compta"; a half that is no object is replaced).
nlohmann::json contenuEntier(const nlohmann::json& donnees, const Tables& tables);

// The content as `std::setw(2) <<` writes it whole (its tables put back in their halves, a half
// that is no object replaced), one record built at a time.
void ecrireSociete(std::ostream& flux, const nlohmann::json& donnees, const Tables& tables);

// The tables' lists of a tree moved out of it, as tables.
void extraireTables(nlohmann::json& donnees, Tables& tables);

} // namespace vandrake::simulateur
