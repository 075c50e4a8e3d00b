#include "brain/language/LanguageServices.h"

namespace tavrel {

LanguageServices& LanguageServices::instance() {
    static LanguageServices services;
    return services;
}

void LanguageServices::reset() { instance() = LanguageServices{}; }

}  // namespace tavrel
