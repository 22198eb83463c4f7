#pragma once
// The plate fields of the command dialogs: a combo box whose list offers the plates
// of the vehicle table that contain what has been typed, refilled as the user types.
#include <string>
#include <vector>

class CComboBox;

class CPlateCombo {
public:
    // Every plate of the link's plate map that contains the part (byte comparison),
    // in the map's order; all plates for an empty part.
    static std::vector<std::string> PlatesContaining(const std::string& part);
    // CBN_DROPDOWN: the list emptied and refilled for the part.
    static void Refill(CComboBox& combo, const std::string& part);
    // CBN_EDITUPDATE: the typed text becomes the part; the list is refilled (dropped
    // down when it was not), and the typed text and caret stay where they were.
    static void OnEditUpdate(CComboBox& combo, std::string& part);
};
