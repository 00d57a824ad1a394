#pragma once
// The port plcburn takes when none is named: the only candidate, or none with
// the reason, the same words on every platform.

#include <string>
#include <vector>

// `passedOver`: lines (each "\n  ...") naming the ports never taken by themselves.
std::string ChooseOnlyPort(const std::vector<std::string>& candidates,
                           const std::string& passedOver, std::string& error);
