/*
 * Builds a filter set purely from the member initialisers of FilterSet.
 */
#include "core/filters/filter_set.h"

namespace postvane {

FilterSet newFilterSet() {
    return FilterSet();
}

}  // namespace postvane
