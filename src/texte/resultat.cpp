#include "texte/resultat.h"
