// The chat and summary model choice of the settings page. Until the notes chat's `ModelPicker`
// is wired in here, the card shows the stored model id without offering a choice.
export interface SettingsModelPickerProps {
  use: "chat" | "summary";
  value: string;
  onChange: (modelId: string) => void;
}

export function SettingsModelPicker({ value }: SettingsModelPickerProps) {
  return <span className="shrink-0 text-sm text-foreground-secondary">{value}</span>;
}
