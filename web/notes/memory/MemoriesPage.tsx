// The memory library at "/memories": the boards the service composes, or the graph of entities
// and memories; either opens the detail drawer.
import { Brain, LayoutGrid, Network, RefreshCw } from "lucide-react";
import { useLayoutEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { joinClassNames } from "../../platform/ui/classes";
import { MemoryBoardCard } from "./MemoryBoardCard";
import { MemoryDetailDrawer } from "./MemoryDetailDrawer";
import { MemoryGraph } from "./MemoryGraph";
import type { DrawerTarget } from "./memory-types";
import { useMemoryStore } from "./MemoryStoreProvider";

type View = "board" | "graph";

function ViewSwitch({ view, onChange }: { view: View; onChange: (view: View) => void }) {
  const { t } = useTranslation();
  const segments = [
    { value: "board" as const, label: t("Board"), icon: LayoutGrid },
    { value: "graph" as const, label: t("Graph"), icon: Network },
  ];
  return (
    <div className="flex rounded-xl bg-background-secondary p-0.5">
      {segments.map(({ value, label, icon: Icon }) => (
        <button
          key={value}
          type="button"
          aria-label={label}
          aria-pressed={view === value}
          onClick={() => onChange(value)}
          className={joinClassNames(
            "flex items-center gap-1.5 rounded-[10px] px-2.5 py-1.5 text-sm font-medium",
            view === value
              ? "bg-card text-foreground shadow-sm"
              : "text-foreground-secondary hover:text-foreground",
          )}
        >
          <Icon size={15} aria-hidden="true" />
          <span className="hidden sm:inline">{label}</span>
        </button>
      ))}
    </div>
  );
}

/** A failed load while nothing of the view is kept: its text and a forced retry. */
function LoadFailure({ text, onRetry }: { text: string; onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center gap-3 px-6 py-16 text-center">
      <p className="text-sm text-error">{text}</p>
      <button
        type="button"
        className="rounded-lg border border-border px-3 py-1.5 text-sm font-medium text-foreground hover:bg-background-secondary"
        onClick={onRetry}
      >
        {t("Retry")}
      </button>
    </div>
  );
}

function EmptyState({ icon, children }: { icon: ReactNode; children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 px-6 py-16 text-center text-foreground-secondary">
      {icon}
      {children}
    </div>
  );
}

function BoardView({ onOpen }: { onOpen: (memoryId: string) => void }) {
  const { t } = useTranslation();
  const { boxes, boardsLoading, boardsError, loadBoards } = useMemoryStore();
  if (boxes.length === 0) {
    if (boardsLoading) return <ContentSpinner />;
    if (boardsError) return <LoadFailure text={boardsError} onRetry={() => loadBoards(true)} />;
    return (
      <EmptyState icon={<Brain size={28} aria-hidden="true" />}>
        <p className="text-sm font-medium text-foreground">
          {t("Your memory library is warming up.")}
        </p>
        <p className="text-xs">
          {t("Record and process notes, and Velka will compile memories here.")}
        </p>
      </EmptyState>
    );
  }
  return (
    <div className="h-full overflow-y-auto px-4 pt-2 pb-6 sm:px-6">
      <div className="columns-1 gap-4 md:columns-2 xl:columns-3">
        {boxes.map((board) => (
          <MemoryBoardCard key={board.key} board={board} onOpen={onOpen} />
        ))}
      </div>
    </div>
  );
}

function GraphView({ onOpen }: { onOpen: (target: DrawerTarget) => void }) {
  const { t } = useTranslation();
  const { graph, graphLoading, graphError, loadGraph } = useMemoryStore();
  if (!graph) {
    if (graphLoading) return <ContentSpinner />;
    if (graphError) return <LoadFailure text={graphError} onRetry={() => loadGraph(true)} />;
  }
  if (!graph || graph.nodes.length === 0) {
    return (
      <EmptyState icon={<Network size={28} aria-hidden="true" />}>
        <p className="text-sm">{t("No connections yet.")}</p>
      </EmptyState>
    );
  }
  return (
    <div className="h-full px-4 pt-2 pb-4 sm:px-6">
      <div className="h-full overflow-hidden rounded-2xl border border-border bg-card">
        <MemoryGraph graph={graph} onSelect={({ kind, refId }) => onOpen({ kind, id: refId })} />
      </div>
    </div>
  );
}

export function MemoriesPage() {
  const { t } = useTranslation();
  const { boxes, graph, boardsLoading, graphLoading, loadBoards, loadGraph } = useMemoryStore();
  const [view, setView] = useState<View>("board");
  const [drawerTarget, setDrawerTarget] = useState<DrawerTarget | null>(null);
  const load = view === "board" ? loadBoards : loadGraph;
  // Asks for the shown view's data when the view opens and whenever the store replaces that
  // data, dropped data included; the store sends nothing while its copy is fresh. A failed load
  // leaves the data as it was, so it is not asked for again by itself. Before paint, so that a
  // first load shows its spinner rather than the empty state.
  const shownData = view === "board" ? boxes : graph;
  useLayoutEffect(() => {
    void load();
  }, [load, shownData]);

  return (
    <section data-page="MemoriesPage" className="flex h-full flex-col">
      <header className="flex items-center gap-3 px-4 py-4 sm:px-6">
        <Brain size={22} className="shrink-0 text-foreground" aria-hidden="true" />
        <h1 className="min-w-0 flex-1 font-heading text-xl text-foreground">{t("Memory")}</h1>
        <button
          type="button"
          aria-label={t("Refresh")}
          title={t("Refresh")}
          className="rounded-lg p-2 text-foreground-secondary hover:bg-background-secondary"
          onClick={() => load(true)}
        >
          <RefreshCw
            size={16}
            className={
              (view === "board" ? boardsLoading : graphLoading) ? "animate-spin" : undefined
            }
            aria-hidden="true"
          />
        </button>
        <ViewSwitch view={view} onChange={setView} />
      </header>
      <div className="min-h-0 flex-1">
        {view === "board" ? (
          <BoardView onOpen={(id) => setDrawerTarget({ kind: "memory", id })} />
        ) : (
          <GraphView onOpen={setDrawerTarget} />
        )}
      </div>
      {drawerTarget ? (
        <MemoryDetailDrawer target={drawerTarget} onClose={() => setDrawerTarget(null)} />
      ) : null}
    </section>
  );
}
