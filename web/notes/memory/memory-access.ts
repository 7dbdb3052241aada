// Whether the memory library is open to the signed-in user: the "memory" function's "access" action.
import { serviceClient } from "../../platform/service";

export async function fetchMemoryAccess(): Promise<boolean> {
  const { data, error } = await serviceClient.functions.invoke<{ canUseMemory?: unknown }>(
    "memory",
    {
      body: { action: "access" },
    },
  );
  if (error) throw error;
  return data?.canUseMemory === true;
}
