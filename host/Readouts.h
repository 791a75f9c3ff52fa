#pragma once
// The readouts of the active meter type as the meter editor shows them, named as the OUT
// parameters they correspond to.
#include <string>
#include <vector>

class Vexlora3;

struct Readout {
  std::string name;  // the OUT parameter's name, such as "OUT:EBU IL"
  std::string text;  // as shown: "-23.0", "-inf", "---"
  std::string unit;
};

// Reads the meters without changing what they show next.
std::vector<Readout> ActiveReadouts(Vexlora3* plug);
