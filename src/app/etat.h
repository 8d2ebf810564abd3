// `vandrake --etat`: the state of every company's queue for the person on call, read without
// claiming, moving or locking anything, as text or JSON, with a monitoring exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace vandrake::app {

// A request waiting longer than this in "om" should be looked at.
inline constexpr std::int64_t attenteMaximaleMinutes = 15;

// Exit statuses, as monitoring plugins read them.
enum StatutEtat : std::int64_t {
  rienASignaler = 0,
  aRegarder = 1,
  aVoirMaintenant = 2,
  inconnu = 3
};

struct VolumeEtat {
  std::int64_t fichiers = 0;
  std::int64_t octets = 0;
};

struct AttenteEtat {
  std::int64_t demandes = 0;
  std::int64_t plusAncienneSecondes = 0;
};

struct ReclamationEtat {
  std::string nom;
  std::int64_t processus = 0;
  std::string debut;
  bool processusVivant = false;
};

struct InterrompueEtat {
  std::string nom;
  std::string date;
  std::string methode;
  std::string piece;
  std::string identifiant;
  std::int64_t processus = 0;
  std::string debut;
};

// The failures of one code in the last 24 hours; `complet` false when the bounded journal no
// longer reaches back that far (`nombre` is then a lower bound).
struct EchecsEtat {
  std::string code;
  std::int64_t nombre = 0;
  bool complet = true;
  std::int64_t derniereHeure = 0; // of the last hour
  std::string dernier;            // local time of the latest
  std::string nom;                // its request
  std::string message;
};

struct SocieteEtat {
  std::string nom;
  std::int64_t statut = rienASignaler;
  std::string connexion; // why its connection cannot be resolved
  AttenteEtat attente;
  std::vector<ReclamationEtat> reclamations;
  std::vector<InterrompueEtat> interrompues;
  std::vector<EchecsEtat> echecs;
  VolumeEtat archives;
  VolumeEtat archivesErreurs;
  VolumeEtat logs;
  VolumeEtat logsErreurs;
};

struct EtatFile {
  std::string dossier;
  std::string date;
  std::int64_t statut = rienASignaler;
  std::int64_t attenteMaximaleMinutes = app::attenteMaximaleMinutes;
  std::vector<SocieteEtat> societes;
};

// The whole mode, given the arguments after "--etat"; answers the exit status.
int executerEtat(const std::vector<std::string>& arguments);

} // namespace vandrake::app

namespace vandrake::json {

template <> struct Champs<app::VolumeEtat> {
  static constexpr auto liste = std::tuple{
      champ("fichiers", &app::VolumeEtat::fichiers),
      champ("octets", &app::VolumeEtat::octets),
  };
};

template <> struct Champs<app::AttenteEtat> {
  static constexpr auto liste = std::tuple{
      champ("demandes", &app::AttenteEtat::demandes),
      champ("plusAncienneSecondes", &app::AttenteEtat::plusAncienneSecondes),
  };
};

template <> struct Champs<app::ReclamationEtat> {
  static constexpr auto liste = std::tuple{
      champ("nom", &app::ReclamationEtat::nom),
      champ("processus", &app::ReclamationEtat::processus),
      champ("debut", &app::ReclamationEtat::debut),
      champ("processusVivant", &app::ReclamationEtat::processusVivant),
  };
};

template <> struct Champs<app::InterrompueEtat> {
  static constexpr auto liste = std::tuple{
      champ("nom", &app::InterrompueEtat::nom),
      champ("date", &app::InterrompueEtat::date),
      champ("methode", &app::InterrompueEtat::methode, omisSiVide),
      champ("piece", &app::InterrompueEtat::piece, omisSiVide),
      champ("identifiant", &app::InterrompueEtat::identifiant, omisSiVide),
      champ("processus", &app::InterrompueEtat::processus),
      champ("debut", &app::InterrompueEtat::debut, omisSiVide),
  };
};

template <> struct Champs<app::EchecsEtat> {
  static constexpr auto liste = std::tuple{
      champ("code", &app::EchecsEtat::code),
      champ("nombre", &app::EchecsEtat::nombre),
      champ("complet", &app::EchecsEtat::complet),
      champ("derniereHeure", &app::EchecsEtat::derniereHeure),
      champ("dernier", &app::EchecsEtat::dernier),
      champ("nom", &app::EchecsEtat::nom),
      champ("message", &app::EchecsEtat::message),
  };
};

template <> struct Champs<app::SocieteEtat> {
  static constexpr auto liste = std::tuple{
      champ("nom", &app::SocieteEtat::nom),
      champ("statut", &app::SocieteEtat::statut),
      champ("connexion", &app::SocieteEtat::connexion, omisSiVide),
      champ("attente", &app::SocieteEtat::attente),
      champ("reclamations", &app::SocieteEtat::reclamations),
      champ("interrompues", &app::SocieteEtat::interrompues),
      champ("echecs", &app::SocieteEtat::echecs),
      champ("archives", &app::SocieteEtat::archives),
      champ("archivesErreurs", &app::SocieteEtat::archivesErreurs),
      champ("logs", &app::SocieteEtat::logs),
      champ("logsErreurs", &app::SocieteEtat::logsErreurs),
  };
};

template <> struct Champs<app::EtatFile> {
  static constexpr auto liste = std::tuple{
      champ("dossier", &app::EtatFile::dossier),
      champ("date", &app::EtatFile::date),
      champ("statut", &app::EtatFile::statut),
      champ("attenteMaximaleMinutes", &app::EtatFile::attenteMaximaleMinutes),
      champ("societes", &app::EtatFile::societes),
  };
};

} // namespace vandrake::json
