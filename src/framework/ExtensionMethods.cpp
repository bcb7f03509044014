#include "framework/ExtensionMethods.h"

#include <algorithm>

#include "framework/BigInteger.h"

std::string ExtensionMethods::ConvertToSmallText(double value, int offset) {
    return AFramework::BigInteger::ToDisplayString(value, offset);
}

double ExtensionMethods::Lerp(double a, double b, double t) {
    return a + (b - a) * std::clamp(t, 0.0, 1.0);
}
