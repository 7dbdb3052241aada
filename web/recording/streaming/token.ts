// A streaming token from the hosted function "assemblyai-token".
import { serviceClient } from "../../platform/service";

export async function fetchStreamingToken(): Promise<string> {
  const { data, error } = await serviceClient.functions.invoke<{ token?: unknown }>(
    "assemblyai-token",
  );
  if (error) throw error;
  const token = data?.token;
  if (typeof token !== "string" || token === "") {
    throw new Error("assemblyai-token returned no token");
  }
  return token;
}
