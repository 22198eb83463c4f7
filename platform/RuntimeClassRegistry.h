#pragma once
// Run-time classes found by name, for document templates and for code that names
// the class of a window, view or document in data rather than in code.
#include "Object.h"

// Makes the class findable by its name; registering a class twice is harmless.
void AfxRegisterRuntimeClass(const CRuntimeClass* pClass);
// The registered class of that exact name, or null.
const CRuntimeClass* AfxFindRuntimeClass(const char* lpszClassName);
// A new object of the named class, or null (logged) when it is unknown or cannot
// be created.
CObject* AfxCreateObjectByName(const char* lpszClassName);
