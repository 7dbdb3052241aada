// The parts of a multipart/form-data body, binary-safe (storage-js sends a Blob this way).

export interface FormPart {
  name: string;
  filename?: string;
  contentType?: string;
  data: Buffer;
}

const HEADER_END = Buffer.from("\r\n\r\n");

function boundaryOf(contentType: string): string | undefined {
  const match = /boundary=(?:"([^"]+)"|([^;\s]+))/i.exec(contentType);
  return match?.[1] ?? match?.[2];
}

function partOf(raw: Buffer): FormPart | undefined {
  const headerEnd = raw.indexOf(HEADER_END);
  if (headerEnd === -1) return undefined;
  const headers = raw.subarray(0, headerEnd).toString("utf8").split("\r\n");
  const disposition = headers.find((line) => /^content-disposition:/i.test(line)) ?? "";
  const name = /\bname="([^"]*)"/i.exec(disposition)?.[1];
  if (name === undefined) return undefined;
  const filename = /\bfilename="([^"]*)"/i.exec(disposition)?.[1];
  const typeLine = headers.find((line) => /^content-type:/i.test(line));
  return {
    name,
    filename,
    contentType: typeLine?.slice(typeLine.indexOf(":") + 1).trim(),
    data: raw.subarray(headerEnd + HEADER_END.length),
  };
}

/** The body's parts; undefined when it is not a well-formed multipart body. */
export function parseMultipart(body: Buffer, contentType: string): FormPart[] | undefined {
  const boundary = boundaryOf(contentType);
  if (!boundary) return undefined;
  const delimiter = Buffer.from(`--${boundary}`);
  const parts: FormPart[] = [];
  let start = body.indexOf(delimiter);
  if (start === -1) return undefined;
  for (;;) {
    const afterDelimiter = start + delimiter.length;
    if (body.subarray(afterDelimiter, afterDelimiter + 2).toString() === "--") return parts;
    const next = body.indexOf(delimiter, afterDelimiter);
    if (next === -1) return undefined;
    // Each part sits between "\r\n" after its delimiter and "\r\n" before the next one.
    const part = partOf(body.subarray(afterDelimiter + 2, next - 2));
    if (!part) return undefined;
    parts.push(part);
    start = next;
  }
}
