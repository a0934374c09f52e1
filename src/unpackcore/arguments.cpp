#include "arguments.h"

namespace unpacker {

const char kUsageText[] =
    "Použití: setup.dat x -y <archiv> <cílová složka>\n"
    "\n"
    "Rozbalí archiv tar komprimovaný programem gzip do cílové složky i s podsložkami.\n"
    "Chybějící složky založí, soubory, které v cíli už jsou, bez ptaní přepíše (-y).\n"
    "Položky, které by se zapsaly mimo cílovou složku, a odkazy odmítne.\n"
    "\n"
    "Návratový kód: 0 hotovo, 1 některé položky odmítnuty, 2 chybné použití,\n"
    "3 archiv nelze přečíst, je poškozený nebo soubor nelze zapsat.\n";

std::optional<Command> ParseArguments(const std::vector<std::wstring>& args) {
  if (args.size() != 4 || args[0] != L"x" || args[1] != L"-y" || args[2].empty() || args[3].empty()) {
    return std::nullopt;
  }
  return Command{args[2], args[3]};
}

}  // namespace unpacker
