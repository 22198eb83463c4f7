/*
 * Supplies the run-time class through which the document template creates the document.
 */
#include "PandrelDoc.h"

IMPLEMENT_DYNCREATE(CPandrelDoc, CDocument)
