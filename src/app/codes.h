// Error codes as data: each row of a table of codes says which codes it covers, when they are
// answered and whether Sage may already hold part of the work then. The method reference, the
// code catalogue (docs/codes.json) and the tests read them from here and from the method rows.
#pragma once

#include <string_view>
#include <vector>

namespace vandrake::app {

struct CasErreur {
  std::vector<std::string_view> codes; // "<n>" stands for a number in a code
  std::string_view cas;                // when they are answered, in Markdown
  bool ecrit = false;  // Sage may already hold part of the work: resending would write it twice
  bool deSage = false; // also the numeric codes of a Sage process's own list of errors
};

// The value of `ecrit` for a row answered after the first write.
inline constexpr bool dejaEcrit = true;

// Whether the row covers the answered `code`: one of its codes ("<n>" standing for a number),
// or a number of a Sage process's own list when the row has them.
bool couvre(const CasErreur& cas, std::string_view code);

// The codes that any request may answer, before or around its method's own.
const std::vector<CasErreur>& codesCommuns();

// The codes that only the worker answers, for a line that names no request.
const std::vector<CasErreur>& codesDuTravailleur();

} // namespace vandrake::app
