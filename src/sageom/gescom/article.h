// Items: the free fields they carry.
#pragma once

#include "model/article.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// Free-field type code of a text field, as CreateInfoLibre numbers it.
inline constexpr std::int32_t typeChampTexte = 2;

// Declares a text free field on every item; Sage decides whether the name is already taken.
model::Reponse DeclarerChampPersonnaliseArticle(const Conn& conn,
                                                const model::ChampPersonnaliseArticleRequeteDTO& d);

} // namespace vandrake::sageom::gescom
