// An on/off switch: it shows the state it is given and asks for the opposite on a click.
import { joinClassNames } from "../../platform/ui/classes";

export interface ToggleSwitchProps {
  checked: boolean;
  onChange: (next: boolean) => void;
  label: string;
  disabled?: boolean;
}

export function ToggleSwitch({ checked, onChange, label, disabled = false }: ToggleSwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      aria-disabled={disabled || undefined}
      className={joinClassNames(
        "relative h-6 w-11 shrink-0 rounded-full transition-colors",
        checked ? "bg-accent" : "bg-border",
        disabled && "cursor-not-allowed opacity-50",
      )}
      onClick={() => {
        if (!disabled) onChange(!checked);
      }}
    >
      <span
        aria-hidden="true"
        className={joinClassNames(
          "absolute top-0.5 left-0.5 h-5 w-5 rounded-full bg-background shadow-sm transition-transform",
          checked && "translate-x-5",
        )}
      />
    </button>
  );
}
