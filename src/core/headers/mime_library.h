#pragma once

namespace postvane {

// Sets GMime up for the process, once, whichever caller comes first. Every
// user of GMime's parsers, codecs or charset tables calls it before them.
void initMimeLibrary();

}  // namespace postvane
