// Lines of the worker protocol, read from a source of bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vandrake::app {

// Reads at most `taille` bytes into `tampon`; 0 at the end of the input or on a failure.
using SourceOctets = std::function<std::size_t(char* tampon, std::size_t taille)>;

// One line read; an over-long one comes without its text, which is skipped to its end.
struct LigneLue {
  std::string texte;
  bool tropLongue = false;
};

// A line ends at a line feed, one carriage return before it is dropped, and the last line may
// end without one. The buffer starts at 64 KiB and grows up to 1 MiB; a line that does not fit
// in it, with its line feed, is answered as too long and the reading goes on after it.
class LecteurLignes {
public:
  static constexpr std::size_t tailleInitiale = 64 * 1024;
  static constexpr std::size_t tailleMaximale = 1024 * 1024;

  explicit LecteurLignes(SourceOctets source);

  // The next line, or none once the reading has ended.
  std::optional<LigneLue> suivante();

private:
  std::optional<LigneLue> extraire(std::size_t finLigne, std::size_t suite);
  bool remplir();

  SourceOctets source_;
  std::vector<char> tampon_;
  std::size_t debut_ = 0;
  std::size_t fin_ = 0;
  bool finEntree_ = false;
  bool termine_ = false;
  bool tropLongue_ = false; // the bytes of an over-long line are being skipped
};

} // namespace vandrake::app
