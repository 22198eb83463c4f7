#pragma once
// The document of Pandrel's single-document template: it holds nothing; the data
// lives with the main frame.
#include "Document.h"

class CPandrelDoc : public CDocument {
    DECLARE_DYNCREATE(CPandrelDoc)
};
