// What a failure met after Sage has stored part of the work says at its end, so that the
// feeding program does not send the request again as if nothing had been written.
#pragma once

namespace vandrake::sageom::gescom::mentions {

inline constexpr const char* document = " (document enregistré dans SAGE)";
inline constexpr const char* composants = " (composants précédents enregistrés dans SAGE)";

} // namespace vandrake::sageom::gescom::mentions
