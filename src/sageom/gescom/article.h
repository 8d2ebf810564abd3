// Items: creation or update by reference, and the free fields they carry.
#pragma once

#include "model/article.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// Creates the item, or updates the one with the same reference: family first, then the unit,
// reference, label and the prices given; free fields once the item is stored, then a second
// Write. Answers the reference read back.
model::Reponse CreerArticle(const Conn& conn, const model::ArticleRequeteDTO& d);

// Free-field type code of a text field, as CreateInfoLibre numbers it.
inline constexpr std::int32_t typeChampTexte = 2;

// Declares a text free field on every item; Sage decides whether the name is already taken.
model::Reponse DeclarerChampPersonnaliseArticle(const Conn& conn,
                                                const model::ChampPersonnaliseArticleRequeteDTO& d);

} // namespace vandrake::sageom::gescom
