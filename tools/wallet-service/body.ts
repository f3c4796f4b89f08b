import { invalidRequest } from "./http";

export type JsonRecord = Readonly<Record<string, unknown>>;

/** Members of a request body, each read with its expected type or refused. */
export class Body {
  constructor(private readonly record: JsonRecord) {}

  static of(value: unknown): Body {
    if (typeof value !== "object" || value === null || Array.isArray(value)) {
      throw invalidRequest("request body");
    }
    return new Body(value as JsonRecord);
  }

  has(name: string): boolean {
    return this.record[name] !== undefined && this.record[name] !== null;
  }

  text(name: string, maxLength = 4096): string {
    const value = this.record[name];
    if (typeof value !== "string" || value === "" || value.length > maxLength) {
      throw invalidRequest(name);
    }
    return value;
  }

  optionalText(name: string, maxLength = 4096): string | undefined {
    return this.has(name) ? this.text(name, maxLength) : undefined;
  }

  boolean(name: string): boolean {
    const value = this.record[name];
    if (typeof value !== "boolean") {
      throw invalidRequest(name);
    }
    return value;
  }

  array(name: string, maxLength: number): readonly unknown[] {
    const value = this.record[name];
    if (!Array.isArray(value) || value.length > maxLength) {
      throw invalidRequest(name);
    }
    return value;
  }

  names(): string[] {
    return Object.keys(this.record);
  }

  raw(name: string): unknown {
    return this.record[name];
  }
}
