/*
 * Turns an escaping exception into an error box and a false result; the catch-all covers thrown
 * values outside std::exception.
 */
#include "form/GuardedCall.h"

#include <exception>

#include "form/MessageBoxes.h"

bool GuardedCall(MessageBoxes& boxes, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        boxes.Error("digirec", error.what());
    } catch (...) {
        boxes.Error("digirec", "An unknown error occurred.");
    }
    return false;
}
