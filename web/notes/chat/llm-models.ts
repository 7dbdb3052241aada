// The model catalogue: the enabled models of the hosted table `llm_models` in their configured
// order, kept for five minutes per page. Never fails: a failed read answers the last list read.
import { serviceClient } from "../../platform/service/client";

export type LlmUseCase = "chat" | "summary";

export interface LlmModel {
  id: string;
  label: string;
  provider: string;
  use_cases: string[];
  description: string;
}

export const AUTO_MODEL_ID = "auto";
export const LLM_MODELS_CACHE_MS = 300_000;

interface LlmModelRow {
  id: string;
  label: string;
  provider: string;
  use_cases: string[] | null;
  description: string | null;
}

let cache: { fetchedAt: number; models: LlmModel[] } | undefined;

/** Forgets the cached list (tests start from an empty page). */
export function resetLlmModelsCache(): void {
  cache = undefined;
}

const forUseCase = (models: LlmModel[], useCase?: LlmUseCase) =>
  useCase ? models.filter((model) => model.use_cases.includes(useCase)) : models;

export async function llmModelsService(
  useCase?: LlmUseCase,
  now: () => number = Date.now,
): Promise<LlmModel[]> {
  if (!cache || now() - cache.fetchedAt > LLM_MODELS_CACHE_MS) {
    const fetchedAt = now();
    try {
      const { data, error } = await serviceClient
        .from("llm_models")
        .select("id, label, provider, use_cases, description")
        .eq("enabled", true)
        .order("sort_order", { ascending: true });
      if (error) throw error;
      const rows = (data ?? []) as LlmModelRow[];
      cache = {
        fetchedAt,
        models: rows.map((row) => ({
          id: row.id,
          label: row.label,
          provider: row.provider,
          use_cases: row.use_cases ?? [],
          description: row.description ?? "",
        })),
      };
    } catch (error) {
      console.warn("[llm-models] failed to fetch:", error);
    }
  }
  return forUseCase(cache?.models ?? [], useCase);
}
