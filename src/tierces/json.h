// nlohmann/json with its usual instantiations compiled once (tierces/json.cpp): a translation
// unit that sees this header emits none of them again. Reached through the precompiled headers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifdef VANDRAKE_JSON_INSTANCES
#define VANDRAKE_JSON_INSTANCE template
#else
#define VANDRAKE_JSON_INSTANCE extern template
#endif

namespace nlohmann {
VANDRAKE_JSON_INSTANCE class basic_json<>;
namespace detail {
VANDRAKE_JSON_INSTANCE class iter_impl<const json>;
VANDRAKE_JSON_INSTANCE class json_ref<json>;
VANDRAKE_JSON_INSTANCE class json_sax_dom_parser<json>;
VANDRAKE_JSON_INSTANCE class json_sax_dom_callback_parser<json>;
VANDRAKE_JSON_INSTANCE class serializer<json>;
VANDRAKE_JSON_INSTANCE class lexer<json, iterator_input_adapter<const char*>>;
VANDRAKE_JSON_INSTANCE class parser<json, iterator_input_adapter<const char*>>;
VANDRAKE_JSON_INSTANCE class lexer<json, iterator_input_adapter<std::string::const_iterator>>;
VANDRAKE_JSON_INSTANCE class parser<json, iterator_input_adapter<std::string::const_iterator>>;
} // namespace detail
} // namespace nlohmann
VANDRAKE_JSON_INSTANCE class std::vector<nlohmann::json>;

#undef VANDRAKE_JSON_INSTANCE
