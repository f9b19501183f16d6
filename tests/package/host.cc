// Uses a factory and a data class, and so links only if both are exported.

#include <vorkatel/vorkatel.h>

int main() {
  IJNetWork* const network = CreateJNetWork();
  const auto message = MakeRef<CMessageOperator>();
  const bool refused = network->PostCommand(JCommand::kMessage, 0, message.get(), 0) == -1;
  return refused && DestroyJNetWork(network) ? 0 : 1;
}
