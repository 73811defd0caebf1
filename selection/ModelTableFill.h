#pragma once
#include <functional>
#include <vector>

#include "service/ServerAnswers.h"

class RECORD_ARRAY;
class XBMP;

// Appends the models of a parsed model list to the table, each with its submodels and
// their pictures. Texts longer than their record fields are cut (never inside a UTF-8
// sequence) and the cut is logged. After each submodel `stopRequested` is asked; when
// it says yes, the rest of that model's submodels is left out.
void FillModelTable(RECORD_ARRAY& table, const std::vector<ModelAnswer>& models,
                    const std::function<bool()>& stopRequested);

// The vehicle picture behind an image URL: fetched into memory (at most 2 MiB) and
// decoded as PNG. Null when it cannot be fetched or decoded.
XBMP* LoadVehiclePicture(const std::string& url);
