// The text of a failed hosted-function call: the function's own "error" when its answer
// carries one, else the client's message.
export async function functionErrorText(error: Error & { context?: unknown }): Promise<string> {
  const answer = error.context;
  if (answer instanceof Response) {
    const body = (await answer
      .clone()
      .json()
      .catch(() => null)) as { error?: unknown } | null;
    if (typeof body?.error === "string" && body.error) return body.error;
  }
  return error.message;
}
