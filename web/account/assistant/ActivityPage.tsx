// "/activity": the assistant's control page (macOS only). Its texts are English in every interface
// language.
import { Eye, LoaderCircle, Sparkles } from "lucide-react";
import type { ReactNode } from "react";
import { buttonClass } from "../../platform/ui/classes";
import { ContentSpinner } from "../../platform/ui/Spinner";
import type { HotkeySlot } from "./activity-api";
import { slotBindings } from "./activity-page-state";
import {
  DICTATION_HOTKEY_PRESETS,
  FIELD_HOTKEY_PRESETS,
  HUD_HOTKEY_PRESETS,
} from "./hotkey-presets";
import { ShortcutRecorder } from "./ShortcutRecorder";
import { SuggestedMemories } from "./SuggestedMemories";
import { ToggleSwitch } from "./ToggleSwitch";
import { useActivityPage, type ActivityPageModel } from "./use-activity-page";

const PAGE = "ActivityPage";

function Card({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col gap-4 rounded-xl border border-border bg-card p-4">
      {children}
    </div>
  );
}

function SwitchRow({
  label,
  description,
  checked,
  onChange,
}: {
  label: string;
  description: string;
  checked: boolean;
  onChange: (next: boolean) => void;
}) {
  return (
    <div className="flex items-start gap-3">
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{label}</p>
        <p className="text-xs text-foreground-secondary">{description}</p>
      </div>
      <ToggleSwitch label={label} checked={checked} onChange={onChange} />
    </div>
  );
}

const RECORDERS = {
  hud: {
    title: "Open Brimwatch",
    hint: "⌘ Space opens Brimwatch from any app.",
    presets: HUD_HOTKEY_PRESETS,
  },
  field: {
    title: "Reply in the text box",
    hint: "Double-tap Left Option: drafts a reply into the field your caret is already in. Empty box = auto-reply from what’s on screen. Text in the box = polish it.",
    presets: FIELD_HOTKEY_PRESETS,
  },
  dictation: {
    title: "Dictation shortcut",
    hint: "Pick one. Hold it to talk; release to stop.",
    presets: DICTATION_HOTKEY_PRESETS,
  },
};

function SlotRecorder({ page, slot }: { page: ActivityPageModel; slot: HotkeySlot }) {
  return (
    <ShortcutRecorder
      {...RECORDERS[slot]}
      slot={slot}
      value={slotBindings(page.hotkeys, slot)[0]}
      running={page.hotkeys?.running ?? false}
      onChange={(binding) => page.setShortcut(slot, binding)}
    />
  );
}

function CaptureCard({ page }: { page: ActivityPageModel }) {
  const { flags } = page;
  return (
    <Card>
      <SwitchRow
        label="Use Brimwatch"
        description="Draft and rewrite messages in Slack, Mail, Messages, and the browser without leaving that window. A shortcut opens a bar over the app you’re in — ask a question to get an answer, or tell Brimwatch what to write into the focused field. Turning this on also starts on-screen capture so it can see the conversation (this Mac only). You can switch capture off below anytime."
        checked={flags.brimwatchEnabled}
        onChange={page.toggleBrimwatch}
      />
      <SwitchRow
        label="Capture activity"
        description="Records which apps you use, on this Mac only. Stays on after quit. Nothing is sent to the cloud until you approve a memory below."
        checked={flags.enabled}
        onChange={page.toggleCapture}
      />
      <SwitchRow
        label="Also read on-screen text"
        description="Improves suggestions and drafts. Requires Accessibility. Stays on this device, and stays on after quit."
        checked={flags.captureText}
        onChange={page.toggleTextCapture}
      />
      <div className="flex flex-col gap-1">
        <button
          type="button"
          className="self-start text-sm font-medium text-foreground underline underline-offset-2"
          onClick={() => void page.openAccessibility()}
        >
          {flags.axAuthorized ? "Open Accessibility settings" : "Grant Accessibility permission"}
        </button>
        {!flags.axAuthorized && (
          <p className="text-xs text-foreground-tertiary">
            macOS only asks once per app. In System Settings → Privacy & Security → Accessibility,
            enable Velka.
          </p>
        )}
      </div>
    </Card>
  );
}

export function ActivityPage() {
  const page = useActivityPage();
  if (page.loading) {
    return (
      <section data-page={PAGE} className="h-full">
        <ContentSpinner />
      </section>
    );
  }
  return (
    <section data-page={PAGE} className="flex h-full flex-col">
      <header className="flex items-center gap-2 border-b border-border px-4 py-3">
        <Eye size={20} aria-hidden="true" />
        <h1 className="font-heading text-xl">Brimwatch</h1>
        <span className="velka-badge velka-badge--info">Beta</span>
        <button
          type="button"
          className={buttonClass({ variant: "secondary", size: "sm" }, "ml-auto")}
          disabled={page.finding}
          onClick={() => void page.findMemories()}
        >
          {page.finding ? (
            <LoaderCircle size={16} className="animate-spin" aria-hidden="true" />
          ) : (
            <Sparkles size={16} aria-hidden="true" />
          )}
          Find memories
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex w-full max-w-2xl flex-col gap-4 px-4 py-6">
          <CaptureCard page={page} />
          <Card>
            <SlotRecorder page={page} slot="hud" />
          </Card>
          <Card>
            <SlotRecorder page={page} slot="field" />
          </Card>
          <Card>
            <SwitchRow
              label="Speech to text"
              description="Hold the shortcut to type into whatever field has your cursor. If nothing is focused, Brimwatch opens and writes what you say."
              checked={page.flags.dictationEnabled}
              onChange={page.toggleDictation}
            />
            <SlotRecorder page={page} slot="dictation" />
          </Card>
          <SuggestedMemories page={page} />
        </div>
      </div>
    </section>
  );
}
